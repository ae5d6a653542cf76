// imaestros-manual <file> <version>: writes the manual page imaestros.1 from the text that
// `imaestros --help` prints. Run by the build, not installed.

#include "Ayuda.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("uso: imaestros-manual <archivo.1> <version>\n", stderr);
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "imaestros-manual: no se puede escribir %s\n", argv[1]);
        return 1;
    }
    const QByteArray page = Programa::paginaManual(Programa::textoAyuda(), QString::fromLocal8Bit(argv[2])).toUtf8();
    return out.write(page) == page.size() ? 0 : 1;
}
