/*
 * Shows a local work-order page in one process-wide window. BillPagePath and BillParams supply the
 * page and its fragment; ShowBill hands both to the view, which reads the file, puts the decoded
 * fragment values into the {{Name}} markers and renders the result. The reference behind
 * BrowseBillRef is the one shared state: EnsureBrowseBill fills it on demand, and it turns null
 * when the window is destroyed, whoever deletes it.
 */
#include "monvista/officemap/untBrowseBill.h"

#include "monvista/host/HostLink.h"
#include "platform/core/ProgramDir.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The reference clears itself when the window goes with its owner.
QPointer<TfrmBrowseBill>& BrowseBillRef()
{
    static QPointer<TfrmBrowseBill> window;
    return window;
}

// The text is split at '~' before anything is decoded, so an encoded '~' stays inside its value:
// "~SerialNo=A%7E1~CanEdit=1" gives SerialNo "A~1" and CanEdit "1". When a name occurs twice, the
// last value wins.
QMap<QString, QString> FragmentParams(const QString& fragment)
{
    QMap<QString, QString> params;
    for (const QString& item : fragment.split(u'~', Qt::SkipEmptyParts)) {
        // Without a '=' eq is -1; left(-1) then returns the whole item, which becomes a name with
        // an empty value.
        const qsizetype eq = item.indexOf(u'=');
        const QString name = QUrl::fromPercentEncoding(item.left(eq).toUtf8());
        const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
        params.insert(name, value);
    }
    return params;
}

// One pass over the page: a value that itself reads like a placeholder is shown as it is.
QString FillPlaceholders(const QString& page, const QMap<QString, QString>& params)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{(\\w+)\\}\\}"));
    QString out;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(page).mid(from, m.capturedStart() - from);
        // A name the fragment does not carry yields an empty text, so its marker disappears from
        // the page.
        out += params.value(m.captured(1)).toHtmlEscaped();
        from = m.capturedEnd();
    }
    out += QStringView(page).mid(from);
    return out;
}

} // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("WebBrowser"));
    // The page leads nowhere: links are not followed, in here or outside.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

bool TWebBrowser::Navigate(const QString& path, const QString& fragment)
{
    // Recorded ahead of the checks: after a failed call LocationURL still tells which page was
    // tried, while parameters and view are empty.
    m_location = fragment.isEmpty() ? path : path + u'#' + fragment;
    m_params.clear();
    clear();
    // A scheme other than file names a place elsewhere (one letter is a Windows drive).
    const QUrl asUrl(path);
    QString local = path;
    if (asUrl.scheme().size() > 1) {
        if (!asUrl.isLocalFile())
            return false;
        local = asUrl.toLocalFile();
    }
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_params = FragmentParams(fragment);
    // Must precede setHtml, because loadResource resolves the page's relative names against this
    // base while the page is laid out.
    document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath()));
    setHtml(FillPlaceholders(QString::fromUtf8(file.readAll()), m_params));
    return true;
}

QVariant TWebBrowser::loadResource(int type, const QUrl& name)
{
    // Pictures and style sheets of the page come from beside it, never from elsewhere.
    const QUrl resolved = document()->baseUrl().resolved(name);
    if (!resolved.isLocalFile())
        return {};
    return QTextBrowser::loadResource(type, resolved);
}

TfrmBrowseBill::TfrmBrowseBill(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmBrowseBill"));
    setWindowTitle(QStringLiteral("相关工单显示"));
    resize(714, 548);
    m_webBrowser = new TWebBrowser(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webBrowser);
}

void TfrmBrowseBill::ShowBill(const QString& caption, const QString& path, const QString& params, int width,
                              int height)
{
    setWindowTitle(caption);
    resize(width, height);
    // The result is not needed here: after a failure the window still appears, with an empty view.
    m_webBrowser->Navigate(path, params);
    show();
    raise();
}

void TfrmBrowseBill::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // This class does not set WA_DeleteOnClose, so closing merely hides the window and
        // EnsureBrowseBill finds the same one again.
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

TfrmBrowseBill* frmBrowseBill()
{
    return BrowseBillRef().data();
}

TfrmBrowseBill* EnsureBrowseBill()
{
    QPointer<TfrmBrowseBill>& window = BrowseBillRef();
    if (!window)
        window = new TfrmBrowseBill(host::applicationWindow());
    return window.data();
}

void FreeBrowseBill()
{
    // Deleting null does nothing and the reference clears itself, so repeated calls are harmless.
    delete BrowseBillRef().data();
}

QString BillPagePath()
{
    return platform::resolvePath(QStringLiteral(".\\SHOULI\\综合查询\\工单明细质检.htm"));
}

QString BillParams(const QString& baseSerialNo)
{
    // '~' separates the parameters and is left alone by percent-encoding unless named.
    const QString serial = QString::fromLatin1(QUrl::toPercentEncoding(baseSerialNo, QByteArray(), "~"));
    // The leading '~' makes an empty first piece, which FragmentParams skips. A serial number
    // "A~1" gives "~SerialNo=A%7E1~ServiceClassID=~IsFinished=0~CanEdit=1".
    return QStringLiteral("~SerialNo=") + serial + u'~' + QStringLiteral("ServiceClassID") + u'=' + u'~' +
           QStringLiteral("IsFinished") + QStringLiteral("=0") + u'~' + QStringLiteral("CanEdit") +
           QStringLiteral("=1");
}
