#include "sim/db/SimPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace sim {

namespace {

// Raised whenever floor plans or city maps are drawn differently, so older pictures are replaced.
constexpr int kDrawingVersion = 2;

constexpr QRgb kStatusRgb[11] = {0x808080, 0x008000, 0x800080, 0x800000, 0xFF00FF, 0x0000FF,
                                 0xFFFF00, 0xFF0000, 0x000000, 0x808000, 0x000080};

QString dirWithSlash(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

bool save(const QImage& image, const QString& path, const char* format, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.save(path, format, 90))
        return true;
    if (error)
        *error = QStringLiteral("cannot write ") + path;
    return false;
}

// A seated person seen from above: head and shoulders in the status colour.
QImage statusPicture(int status)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = statusColor(status);
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(c);
    p.drawEllipse(QRectF(8, 2, 8, 8));
    QPainterPath body;
    body.moveTo(3, 22);
    body.cubicTo(3, 12, 21, 12, 21, 22);
    body.closeSubpath();
    p.drawPath(body);
    if (status == 0) { // signed out: crossed
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(6, 6, 18, 18);
    }
    return image;
}

void drawDesk(QPainter& p, const SimSeat& seat)
{
    const QRectF desk(seat.posX - 18, seat.posY - 10, 52, 34);
    p.setPen(QPen(QColor(0x8A, 0x6A, 0x46), 1));
    p.setBrush(QColor(0xD9, 0xB8, 0x8C));
    p.drawRect(desk);
    p.setBrush(QColor(0x40, 0x48, 0x58)); // the PC screen
    p.drawRect(QRectF(desk.left() + 4, desk.top() + 3, 14, 5));
    p.setBrush(QColor(0x70, 0x70, 0x78)); // the chair below the figure
    p.drawEllipse(QRectF(seat.posX - 1, seat.posY + 16, 18, 10));
}

QImage floorPlan(const Topology& t, const SimOffice& office)
{
    QImage image(qMax(office.width, 320), qMax(office.height, 240), QImage::Format_RGB32);
    image.fill(QColor(0xE8, 0xE4, 0xDA));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect room = image.rect().adjusted(10, 44, -10, -10);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 6));
    p.setBrush(QColor(0xF7, 0xF4, 0xEC));
    p.drawRect(room);
    p.setPen(QPen(QColor(0x6A, 0x9F, 0xD8), 6)); // windows along the top wall
    for (int x = room.left() + 40; x + 60 < room.right(); x += 140)
        p.drawLine(x, room.top(), x + 60, room.top());
    p.setPen(QPen(QColor(0xE8, 0xE4, 0xDA), 8)); // the door
    p.drawLine(room.right(), room.bottom() - 60, room.right(), room.bottom() - 20);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawText(QRect(14, 6, image.width() - 28, 34), Qt::AlignVCenter | Qt::AlignLeft,
               office.name + QStringLiteral("  (") + QString::number(office.seatCount) +
                   QStringLiteral(" 座席)"));
    for (int k = 0; k < office.seatCount; ++k)
        drawDesk(p, t.seats[office.firstSeat + k]);
    return image;
}

QImage cityMap(const Topology& t, const SimCity& city)
{
    QImage image(800, 500, QImage::Format_RGB32);
    image.fill(QColor(0xDD, 0xEB, 0xD5));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9C, 0xB8, 0xD8), 18)); // a river
    p.drawLine(0, 380, 800, 300);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 6)); // roads
    p.drawLine(0, 200, 800, 220);
    p.drawLine(420, 0, 380, 500);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(24);
    p.setFont(font);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawText(QRect(16, 10, 760, 36), Qt::AlignLeft, city.name);
    font.setPixelSize(13);
    p.setFont(font);
    for (const SimOffice& o : t.offices) {
        if (o.cityId != city.id)
            continue;
        p.setBrush(QColor(0xC8, 0x5A, 0x32));
        p.drawRect(o.posX, o.posY, 48, 36);
        p.drawText(QRect(o.posX - 30, o.posY + 38, 108, 18), Qt::AlignHCenter, o.name);
    }
    return image;
}

} // namespace

QColor statusColor(int status)
{
    return QColor::fromRgb(kStatusRgb[qBound(0, status, 10)]);
}

QString storedNameToPath(const QString& storedName, const QString& programDir)
{
    QString rest = storedName;
    if (rest.startsWith(QLatin1String("<ORVSC>\\")))
        rest = rest.mid(8);
    rest.replace(u'\\', u'/');
    return dirWithSlash(programDir) + rest;
}

bool writeStatusPictures(const QString& programDir, QString* error)
{
    for (int status = 0; status < 11; ++status) {
        const QString path =
            dirWithSlash(programDir) + QStringLiteral("Image/AgentStatus%1.bmp").arg(status + 1);
        if (!QFileInfo::exists(path) && !save(statusPicture(status), path, "BMP", error))
            return false;
    }
    return true;
}

bool writeFloorPlans(const Topology& topology, const QString& signature, const QString& programDir,
                     QString* error, int* drawn)
{
    const QString stampPath = dirWithSlash(programDir) + QStringLiteral("Image/Map/sim-maps.txt");
    const QString stampText = signature + QStringLiteral("/drawing %1").arg(kDrawingVersion);
    QFile stamp(stampPath);
    const bool keep = stamp.open(QIODevice::ReadOnly) && QString::fromUtf8(stamp.readAll()) == stampText;
    stamp.close();
    int count = 0;
    // Drawing is what costs (151 MB of pictures at 10,000 agents): only what is missing or stale.
    const auto write = [&](const QString& path, const char* format, const auto& draw) {
        if (keep && QFileInfo::exists(path))
            return true;
        ++count;
        return save(draw(), path, format, error);
    };
    bool ok = true;
    for (const SimOffice& office : topology.offices) {
        const QString path = storedNameToPath(office.mapFile, programDir);
        if (!keep && office.jpeg) // the monitor's conversion of the old picture
            QFile::remove(QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() +
                          QStringLiteral(".bmp"));
        ok = ok && write(path, office.jpeg ? "JPG" : "BMP", [&] { return floorPlan(topology, office); });
    }
    for (const SimCity& city : topology.cities) {
        ok = ok && write(storedNameToPath(city.mapFile, programDir), "BMP",
                         [&] { return cityMap(topology, city); });
    }
    if (drawn)
        *drawn = count;
    if (!ok)
        return false;
    if (!keep && stamp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        stamp.write(stampText.toUtf8());
    return true;
}

} // namespace sim
