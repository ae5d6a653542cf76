#include "RecepcionDePrueba.h"

#include "PaqueteDePrueba.h"

#include "db/DB_Dll.h"
#include "platform/ado/Recordset.h"

#include <gtest/gtest.h>

recepcion::ResumenRecepcion recibirPaquete(const PaqueteDePrueba &paquete, const QString &zip)
{
    EXPECT_TRUE(paquete.escribir(zip).ok());
    ado::Recordset rsTabla;
    gDB().AbrirRecordset(QStringLiteral("SELECT * FROM MV_TRANSMISIONES"), rsTabla, &gDB().gCnn, ado::adOpenDynamic,
                         ado::adLockOptimistic, -1, true);
    recepcion::RecepcionMaestros recepcion(gDB());
    const recepcion::ResumenRecepcion r =
        recepcion.RecibirMaestros({QStringLiteral("1"), QStringLiteral("Ana"), zip, false}, rsTabla);
    gDB().CierraRecordset(rsTabla);
    return r;
}
