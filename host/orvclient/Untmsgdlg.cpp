/*
 * Shows modal error, information and yes/no boxes through one process-wide provider. The global
 * functions fetch the current provider for each call, and the message box one is created on first
 * use if none is installed. A mutex guards the pointer, not the dialogs themselves.
 */
#include "host/orvclient/Untmsgdlg.h"

#include "platform/widgets/WindowHandle.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QWidget>

namespace host {
namespace {

QWidget* ownerWidget(qintptr owner)
{
    // Both 0 and -1 fall back to the active window, which may be null; the box then has no parent.
    if (owner == -1 || owner == 0)
        return QApplication::activeWindow();
    return platform::widgetOf(static_cast<platform::WindowHandle>(owner));
}

// The host's dialogs speak the language of the plug-in they serve, Chinese: their titles too,
// not the program's file name.
class MessageBoxProvider final : public DialogProvider
{
public:
    void error(const QString& text, qintptr owner) override
    {
        QMessageBox::critical(ownerWidget(owner), QStringLiteral("错误"), text);
    }
    void info(const QString& text, qintptr owner) override
    {
        QMessageBox::information(ownerWidget(owner), QStringLiteral("提示"), text);
    }
    bool question(const QString& text, qintptr owner) override
    {
        // Any result but Yes, such as closing the box, counts as no.
        return QMessageBox::question(ownerWidget(owner), QStringLiteral("询问"), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
};

QMutex g_lock;
std::shared_ptr<DialogProvider> g_provider;

} // namespace

std::shared_ptr<DialogProvider> setDialogProvider(std::shared_ptr<DialogProvider> provider)
{
    QMutexLocker locker(&g_lock);
    // After the swap the parameter holds the previous provider, null if none was set or created
    // yet.
    std::swap(g_provider, provider);
    return provider;
}

std::shared_ptr<DialogProvider> dialogProvider()
{
    QMutexLocker locker(&g_lock);
    if (!g_provider)
        g_provider = std::make_shared<MessageBoxProvider>();
    // The caller gets its own reference, so the lock is free while a box is open and a provider
    // replaced meanwhile lives until the call ends.
    return g_provider;
}

} // namespace host

void ErrorDlg(const QString& text, qintptr owner)
{
    host::dialogProvider()->error(text, owner);
}

void InfoDlg(const QString& text, qintptr owner)
{
    host::dialogProvider()->info(text, owner);
}

bool QuesDlg(const QString& text, qintptr owner)
{
    return host::dialogProvider()->question(text, owner);
}
