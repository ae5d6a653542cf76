/*
 * Links the article picture kept by a ModeloConImagen to the window's controls. Button clicks run
 * the model's commands, the model reports back through signals, and mostrar copies its picture,
 * tooltip and message into the labels. Both public functions do nothing when the window holds
 * another kind of model.
 */
#include "ImagenArticulo.h"

#include "FrmArtAlta.h"

#include "articles/imagen/ModeloConImagen.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace articles::ui {

namespace {

void mostrar(FrmArtAlta &ventana, const ModeloConImagen &modelo)
{
    // Starts from an empty canvas each time, so a null Picture wipes the one shown before.
    QPixmap lienzo(ventana.PicLogo->size());
    lienzo.fill(Qt::transparent);
    if (!modelo.PicLogo.Picture.isNull()) {
        QPainter pintor(&lienzo);
        pintor.setRenderHint(QPainter::SmoothPixmapTransform);
        pintor.drawImage(modelo.PicLogo.dibujo, modelo.PicLogo.Picture);
    }
    ventana.PicLogo->setPixmap(lienzo);
    ventana.PicLogo->setToolTip(modelo.PicLogo.ToolTipText);
    ventana.lblMensaje->setText(modelo.lblMensaje);
    // repaint draws at once, without waiting for control to return to the event loop.
    ventana.PicLogo->repaint();
    ventana.lblMensaje->repaint();
}

} // namespace

void ConectarImagen(FrmArtAlta &ventana)
{
    auto *modelo = qobject_cast<ModeloConImagen *>(&ventana.modelo());
    if (!modelo)
        return;
    modelo->PicLogo.tamano = ventana.PicLogo->size();
    ventana.imglogo->hide(); // the pasted picture is drawn fitted into PicLogo
    // Makes a click handler that runs one command and then refreshes the form, since mostrar
    // covers only the picture and its message.
    const auto orden = [&ventana, modelo](void (ModeloConImagen::*comando)()) {
        return [&ventana, modelo, comando] {
            (modelo->*comando)();
            ventana.sincronizar();
        };
    };
    for (const auto &[boton, comando] : {std::pair{ventana.CmdPegar, &ModeloConImagen::CmdPegar_Click},
                                         std::pair{ventana.CmdBuscar1, &ModeloConImagen::CmdBuscar1_Click},
                                         std::pair{ventana.CmdQuitar1, &ModeloConImagen::CmdQuitar1_Click}}) {
        boton->setEnabled(true);
        QObject::connect(boton, &QPushButton::clicked, &ventana, orden(comando));
    }
    QObject::connect(modelo, &ModeloConImagen::imagenCambiada, &ventana,
                     [&ventana, modelo] { mostrar(ventana, *modelo); });
    // Qt stacks override cursors, so each true needs a matching false or the wait cursor stays.
    QObject::connect(modelo, &ModeloConImagen::esperaPedida, &ventana, [](bool espera) {
        if (espera)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // Shows what the model already holds; the signal reports only later changes.
    mostrar(ventana, *modelo);
}

void TamanoDeImagen(FrmArtAlta &ventana)
{
    auto *modelo = qobject_cast<ModeloConImagen *>(&ventana.modelo());
    if (!modelo)
        return;
    modelo->PicLogo.tamano = ventana.PicLogo->size();
    mostrar(ventana, *modelo);
}

} // namespace articles::ui
