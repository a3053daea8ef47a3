#include "monvista_cti/monitor/ScreenViewWindow.h"

#include "monvista_cti/dialogs/FrmScreenView.h"

namespace {

class FrmScreenViewWindow final : public ScreenViewWindow
{
public:
    explicit FrmScreenViewWindow(std::shared_ptr<MonvistaCtiContext> context) : m_form(std::move(context)) {}
    bool Init(const QString& vServer, qint32 vPort, const QString& vPWD) override
    {
        return m_form.Init(vServer, vPort, vPWD);
    }
    void showModal() override { m_form.exec(); }

private:
    FrmScreenView m_form;
};

} // namespace

std::unique_ptr<ScreenViewWindow> makeFrmScreenView(std::shared_ptr<MonvistaCtiContext> context)
{
    return std::make_unique<FrmScreenViewWindow>(std::move(context));
}
