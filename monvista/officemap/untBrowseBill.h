#pragma once
// The work-order browser: one window per process that shows the local work-order page of a call.
// The page gets its parameters in the URL fragment ("#~SerialNo=...~CanEdit=1"); every value there
// is percent-encoded, so a value cannot add parameters of its own, and the view shows values
// HTML-escaped.

#include <QMap>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QKeyEvent;

// The page view of the browser window. It opens local files only and never fetches anything from
// the network. A page names the parameters it shows as {{Name}}; they are filled in from the
// fragment of the URL it was opened with.
class TWebBrowser final : public QTextBrowser
{
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget* parent = nullptr);

    // Opens the page at path (a local path or a file URL) with the fragment as it is written; false
    // (and an empty view) for anything but a readable local file. The fragment is kept apart from
    // the path: URL normalisation would decode an encoded '~' into a separator.
    bool Navigate(const QString& path, const QString& fragment = {});
    // What was last opened: the path, then "#" and the fragment when there is one.
    QString LocationURL() const { return m_location; }
    // The parameters of the fragment, decoded.
    const QMap<QString, QString>& Params() const { return m_params; }

    QVariant loadResource(int type, const QUrl& name) override;

private:
    QString m_location;
    QMap<QString, QString> m_params;
};

class TfrmBrowseBill final : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmBrowseBill(QWidget* parent = nullptr);

    // Caption, size, then the page (with "#" and the parameters when there are any); shown
    // without blocking.
    void ShowBill(const QString& caption, const QString& path, const QString& params, int width, int height);
    TWebBrowser* WebBrowser() const { return m_webBrowser; }

protected:
    // Escape closes the window; the page view passes the key on.
    void keyPressEvent(QKeyEvent* e) override;

private:
    TWebBrowser* m_webBrowser = nullptr;
};

// The process-wide browser window; null while none exists.
TfrmBrowseBill* frmBrowseBill();
// The browser window, created first when none exists.
TfrmBrowseBill* EnsureBrowseBill();
void FreeBrowseBill();

// "<program folder>/SHOULI/综合查询/工单明细质检.htm".
QString BillPagePath();
// The page's parameter text for a base serial number: "~SerialNo=<base>~ServiceClassID=~IsFinished=0
// ~CanEdit=1", the number percent-encoded ('~' and '=' included).
QString BillParams(const QString& baseSerialNo);
