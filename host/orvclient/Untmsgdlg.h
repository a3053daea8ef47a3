#pragma once
// The host's modal message boxes. They go through a replaceable provider: message boxes by
// default, a recorder with scripted answers in tests.

#include <QString>
#include <QtGlobal>

#include <memory>

namespace host {

// Owner: a window handle, or -1 for none.
class DialogProvider
{
public:
    virtual ~DialogProvider() = default;
    virtual void error(const QString& text, qintptr owner) = 0;
    virtual void info(const QString& text, qintptr owner) = 0;
    // True for yes.
    virtual bool question(const QString& text, qintptr owner) = 0;
};

// Installs the provider and returns the previous one; null puts the message boxes back.
std::shared_ptr<DialogProvider> setDialogProvider(std::shared_ptr<DialogProvider> provider);
std::shared_ptr<DialogProvider> dialogProvider();

} // namespace host

void ErrorDlg(const QString& text, qintptr owner = -1);
void InfoDlg(const QString& text, qintptr owner = -1);
bool QuesDlg(const QString& text, qintptr owner = -1);
