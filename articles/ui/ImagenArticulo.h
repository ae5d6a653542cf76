#pragma once

namespace articles::ui {

class FrmArtAlta;

// The article picture on the window, when its model keeps one (ModeloConImagen): enables the
// buttons "PEGAR", "Buscar" and "Quitar" and runs their commands, shows PicLogo and lblMensaje
// whenever they change, and the wait cursor while a picture downloads.
void ConectarImagen(FrmArtAlta &ventana);
// PicLogo took another size: a picture pasted from now on is fitted to it.
void TamanoDeImagen(FrmArtAlta &ventana);

} // namespace articles::ui
