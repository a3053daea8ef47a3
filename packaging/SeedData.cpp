// Writes the read-only data an installation seeds each user's program folder with: the default
// status pictures and the sample work-order page, drawn by the simulated centre as it draws them
// into a program folder at run time.

#include "sim/db/SimPictures.h"
#include "sim/db/SimWorkOrderPage.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: monvista-seed-data FOLDER\n");
        return 2;
    }
    QString error;
    if (!sim::writeStatusPictures(arguments.at(1), &error) ||
        !sim::writeWorkOrderPage(arguments.at(1), &error)) {
        std::fprintf(stderr, "monvista-seed-data: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
