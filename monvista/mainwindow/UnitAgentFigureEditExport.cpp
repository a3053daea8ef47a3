// The seat list export of the monitor window: one text file per office and one with every office,
// in the system code page.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "host/orvclient/Untmsgdlg.h"
#include "monvista/mainwindow/UnitAgentFigureEdit.h"
#include "platform/core/Ansi.h"
#include "platform/core/ProgramDir.h"
#include "platform/core/SaveFile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

constexpr char16_t kRule[] = u"//-------------------------------------------------------";
constexpr char16_t kCrLf[] = u"\r\n";

// A function-local static is built on the first call, so a hook can be installed even during
// static initialisation elsewhere.
TSeatListSaveHook& saveHook()
{
    static TSeatListSaveHook hook;
    return hook;
}

std::optional<QString> fileDialog(QWidget* parent, const TSeatListSaveDialog& d)
{
    QFileDialog dialog(parent, d.Title, d.InitialDir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt reads the pattern from the parentheses, so only the part before the bar is passed on:
    // "文本文件(*.txt)|*.txt" becomes "文本文件(*.txt)". A filter without a bar is not applied.
    const QStringList parts = d.Filter.split(u'|');
    if (parts.size() >= 2)
        dialog.setNameFilter(parts[0]);
    // Added when the user types a name without a suffix, so "list" becomes "list.txt".
    dialog.setDefaultSuffix(d.DefaultExt);
    dialog.selectFile(d.FileName);
    dialog.setSizeGripEnabled(true);
    // The overwrite prompt is the dialog's own (on by default); the current folder never changes.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

bool writeText(const QString& path, const QString& text)
{
    return platform::saveFileAtomically(path, platform::Ansi::encode(text));
}

} // namespace

TSeatListSaveHook SetSeatListSaveHook(TSeatListSaveHook hook)
{
    // After the swap the parameter holds the previous hook, which the caller can pass back in
    // later to restore it.
    std::swap(saveHook(), hook);
    return hook;
}

std::optional<QString> AskSeatListFile(QWidget* parent, const TSeatListSaveDialog& dialog)
{
    if (saveHook())
        return saveHook()(parent, dialog);
    return fileDialog(parent, dialog);
}

QString SeatListHeader(quint16 userId, const QDateTime& now)
{
    QString text;
    text += QString::fromUtf16(kRule) + kCrLf;
    text += QStringLiteral("//创建：Norvane，质检系统位置图模块") + kCrLf;
    text += QStringLiteral("//用途：座席定义文件") + kCrLf;
    text += QStringLiteral("//日期：") + QStringLiteral("质检员[%1]于").arg(userId) +
            now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + kCrLf;
    text += QStringLiteral("//格式：座席描述：座席IP地址（座席描述可能为空）") + kCrLf;
    return text;
}

// Scans the full seat list and picks seats by office ID. An office without seats still yields its
// heading, and an empty description leaves a line that begins with " : ".
QString SeatListBlock(const QString& header, const QString& cityName, const AF_Office& office,
                      const std::vector<AF_Seat>& seats)
{
    QString text = header;
    text += QStringLiteral("//城市：") + cityName + kCrLf;
    text += QStringLiteral("//场所：") + office.Name + kCrLf;
    text += QString::fromUtf16(kRule) + kCrLf;
    text += kCrLf;
    for (const AF_Seat& seat : seats)
        if (seat.OfficeID == office.ID)
            text += seat.Description + QStringLiteral(" : ") + IPToStr(seat.IP) + kCrLf;
    return text;
}

QString SeatListNamePart(const QString& name)
{
    // Works on a copy and replaces one character by one, so "A/B:1" becomes "A_B_1" and an empty
    // name stays empty.
    QString part = name;
    for (QChar& c : part)
        if (c < QChar(0x20) || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    return part;
}

void TfrmAgentFigure::tbtnExportAllSeatsClick()
{
    if (!m_config)
        return;
    TSeatListSaveDialog dialog;
    dialog.Title = QStringLiteral("把所有场所的座席定义信息保存到...");
    dialog.Filter = QStringLiteral("文本文件(*.txt)|*.txt");
    dialog.DefaultExt = QStringLiteral("txt");
    dialog.InitialDir = platform::programDir();
    dialog.FileName = QStringLiteral("SeatList.txt");
    const std::optional<QString> chosen = AskSeatListFile(this, dialog);
    // An empty name counts as cancelled too, which matters for hooks that return one.
    if (!chosen || chosen->isEmpty())
        return;
    const QFileInfo info(*chosen); // a relative name is taken from the current folder
    const QString full = QDir::cleanPath(info.absoluteFilePath());
    const QString suffix = info.suffix();
    const QString ext = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    // Splits the path so that names can go in before the suffix: "D:/out/SeatList.txt" gives the
    // base "D:/out/SeatList" and ext ".txt". Without a suffix, ext is empty and base is the full
    // path.
    const QString base = full.left(full.size() - ext.size());

    // Built once, before the loop, so every block of one export carries the same time.
    const QString header = SeatListHeader(FUserId, QDateTime::currentDateTime());
    QString all;
    for (const AF_Office& office : m_config->Offices()) {
        AF_City city;
        // A negative index means the city is unknown. The office is still exported with an empty
        // city, and its file is then named like "SeatList--Office.txt".
        const QString cityName = m_config->FindCity(office.CityID, city) >= 0 ? city.Name : QString();
        const QString block = SeatListBlock(header, cityName, office, m_config->Seats());
        const QString path =
            base + u'-' + SeatListNamePart(cityName) + u'-' + SeatListNamePart(office.Name) + ext;
        if (!writeText(path, block)) {
            ErrorDlg(QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(path));
            return; // the files already written stay
        }
        // Whole blocks are joined, so the combined file repeats the header for each office.
        all += block;
    }
    // The combined file is written last, under the chosen name itself, so a failed office file
    // ends the export before this one is touched.
    if (!writeText(full, all))
        ErrorDlg(QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(full));
}
