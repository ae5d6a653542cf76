#include "DialogoArchivo.h"

#include "platform/Variant.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStyle>
#include <QTreeView>

namespace platform {

namespace {

class IconosSinLeer : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType tipo) const override
    {
        switch (tipo) {
        case Computer:
            return m_equipo;
        case Drive:
            return m_unidad;
        case File:
            return m_archivo;
        default:
            return m_carpeta;
        }
    }
    // Called on the model's own thread: only what the name and the stat say.
    QIcon icon(const QFileInfo &info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return QStringLiteral("Unidad");
        if (info.isDir())
            return QStringLiteral("Carpeta");
        const QString extension = info.suffix().toUpper();
        return extension.isEmpty() ? QStringLiteral("Archivo") : QStringLiteral("Archivo %1").arg(extension);
    }

private:
    // Taken once, on the thread that made the provider, so no other thread asks the style.
    const QIcon m_carpeta = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon m_archivo = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon m_unidad = QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon m_equipo = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
};

// The dialog's date column in the program's day/month/year, whatever the machine's locale.
class FechasDelPrograma : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &indice, int rol) const override
    {
        constexpr int kColumnaFecha = 3;
        const auto *archivos = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (rol != Qt::DisplayRole || indice.column() != kColumnaFecha || !archivos)
            return QIdentityProxyModel::data(indice, rol);
        const QDateTime fecha = archivos->lastModified(mapToSource(indice));
        return fecha.isValid() ? fecha.toString(regional().shortDateFormat + QStringLiteral(" HH:mm")) : QString();
    }
};

} // namespace

QAbstractFileIconProvider *iconosSinLeer()
{
    static IconosSinLeer *iconos = new IconosSinLeer; // lives as long as the models that use it
    return iconos;
}

void soloCarpetas(QFileSystemModel &modelo)
{
    modelo.setOptions(QFileSystemModel::DontWatchForChanges | QFileSystemModel::DontUseCustomDirectoryIcons);
    modelo.setIconProvider(iconosSinLeer());
    modelo.setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
}

QString elegirArchivo(QWidget *padre, const QString &titulo, const QString &carpeta, const QString &filtro)
{
    QFileDialog dialogo(padre, titulo, carpeta, filtro);
    dialogo.setObjectName(QStringLiteral("elegirArchivo"));
    dialogo.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontUseCustomDirectoryIcons);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setIconProvider(iconosSinLeer());
    dialogo.setProxyModel(new FechasDelPrograma(&dialogo));
    // the date column as wide as a whole date and time
    if (auto *detalle = dialogo.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        const QString muestra = QDateTime(QDate(2000, 12, 31), QTime(23, 59))
                                    .toString(regional().shortDateFormat + QStringLiteral(" HH:mm"));
        detalle->header()->resizeSection(3, detalle->fontMetrics().horizontalAdvance(muestra) + 24);
    }
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    return dialogo.selectedFiles().constFirst();
}

} // namespace platform
