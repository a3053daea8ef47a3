// The legend at the bottom of the office map: one entry per status, a colour swatch or the status
// picture followed by the status name, laid out left to right.
#include "monvista/officemap/UnitOfficeMap.h"

#include "platform/core/ProgramDir.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kSwatchSize = 16;
constexpr int kPictureSize = 24;
constexpr int kColorPanelHeight = 32;
constexpr int kPicturePanelHeight = 40;

QLabel* MakeLegendControl(QWidget* parent, const QString& name, int status)
{
    auto* control = new QLabel(parent);
    control->setObjectName(name + QString::number(status));
    control->hide();
    return control;
}

// The status picture stretched over the image; empty when the file is missing or unreadable.
QPixmap LegendPicture(const QString& fileName)
{
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    const QString path = platform::resolvePath(fileName);
    QImage picture;
    if (!fileName.isEmpty() && QFileInfo(path).isFile() && picture.load(path)) { // a pipe would wait
        QPainter painter(&pixmap);
        painter.drawImage(QRect(0, 0, kPictureSize, kPictureSize), picture);
    }
    return pixmap;
}

// A role's figure shape as the map draws it, black outline on white.
QPixmap RoleIcon(TShapeExType shape)
{
    QPixmap pixmap(kSwatchSize + 1, kSwatchSize + 1); // the triangle's base reaches one pixel further
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    DrawShapeEx(painter, QRect(0, 0, kSwatchSize, kSwatchSize), shape, 1, Qt::black, Qt::white);
    return pixmap;
}

} // namespace

void TfrmOfficeMap::addRoleLegend(QHBoxLayout* row)
{
    const char16_t* captions[] = {u"班长", u"前台", u"后台"}; // role images 0, 1 and 2
    for (int i = 0; i < 3; ++i) {
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("imgRole%1").arg(i));
        icon->setPixmap(RoleIcon(ShapeOfRoleImage(i)));
        auto* caption = new QLabel(QString::fromUtf16(captions[i]));
        caption->setObjectName(QStringLiteral("lblRole%1").arg(i));
        row->addWidget(icon);
        row->addWidget(caption);
    }
}

void TfrmOfficeMap::createLegendControls()
{
    for (int i = 0; i < kAgentStatusCount; ++i) {
        const auto at = std::size_t(i);
        m_legendShapes[at] = MakeLegendControl(m_gbGraphList, QStringLiteral("LegendShape"), i);
        m_legendShapes[at]->setFrameShape(QFrame::Box);
        m_legendShapes[at]->setAutoFillBackground(true);
        m_legendImages[at] = MakeLegendControl(m_gbGraphList, QStringLiteral("LegendImage"), i);
        m_legendLabels[at] = MakeLegendControl(m_gbGraphList, QStringLiteral("LegendLabel"), i);
    }
}

void TfrmOfficeMap::buildLegend()
{
    const bool pictures = m_disType == dtBitmap;
    QWidget* panel = m_gbGraphList->parentWidget();
    const int panelHeight = pictures ? kPicturePanelHeight : kColorPanelHeight;
    panel->setFixedHeight(panelHeight);
    // The group fills the panel's height; the layout applies that only later.
    const int groupHeight = panelHeight;
    const int top = (groupHeight - 16) / 2 + 4;
    const TConfigFile* store = ConfigFile();
    int x = 8;
    for (int i = 0; i < kAgentStatusCount; ++i) {
        const auto at = std::size_t(i);
        const QString name = StatusDisplayName(StatusNaming, AgentStatusName(i));
        QLabel* mark = pictures ? m_legendImages[at] : m_legendShapes[at];
        (pictures ? m_legendShapes[at] : m_legendImages[at])->hide();
        if (pictures) {
            mark->setGeometry(x, top, kPictureSize, kPictureSize);
            mark->setPixmap(LegendPicture(store ? store->StatusPicture(i) : QString()));
        } else {
            mark->setGeometry(x, top, kSwatchSize, kSwatchSize);
            QPalette palette = mark->palette();
            palette.setColor(QPalette::Window,
                             ToQColor(store ? store->StatusColor(i) : kDefaultStatusColors[at]));
            mark->setPalette(palette);
        }
        mark->setToolTip(name);
        mark->show();
        x += mark->width() + 3;
        QLabel* label = m_legendLabels[at];
        label->setText(name);
        label->adjustSize();
        label->move(x, top);
        label->show();
        x += label->width() + 5;
    }
}
