#pragma once

#include <QString>

class QAbstractFileIconProvider;
class QFileSystemModel;
class QWidget;

// Lists of files and folders that never open a file. Closing any descriptor of an embedded
// database's file drops every lock the process holds on it, so a tree or a file dialog that
// shows the database's folder while a run writes must read no file's content: types are told
// by name, never sniffed.
namespace platform {

// Icons and type names told from the name alone ("Carpeta", "Archivo ZIP"); shared, owned
// by the application.
QAbstractFileIconProvider *iconosSinLeer();

// A model of folders only: no files listed, nothing watched, no icon read from a folder.
void soloCarpetas(QFileSystemModel &modelo);

// A file's size as the program writes it: "512 bytes", "76 KB" (rounded up), "1,5 MB", "2,1 GB".
QString sizeText(qint64 bytes);

// Qt's own open-file dialog (the desktop's reads files to tell their types), with the sizes,
// types and dates in the program's words, each column wide enough for them. `filtro` in Qt's
// form ("Paquetes (*.zip)"). "" when cancelled.
QString elegirArchivo(QWidget *padre, const QString &titulo, const QString &carpeta, const QString &filtro);

} // namespace platform
