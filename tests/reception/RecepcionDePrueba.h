#pragma once

#include "reception/RecepcionMaestros.h"

#include <QString>

class PaqueteDePrueba;

// Writes `paquete` to `zip` (failing the test when it cannot) and receives it into gDB's
// database as transmission 1 by the operator Ana, as the reception form starts it.
recepcion::ResumenRecepcion recibirPaquete(const PaqueteDePrueba &paquete, const QString &zip);
