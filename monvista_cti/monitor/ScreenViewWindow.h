#pragma once

// The screen view window as the monitor's handlers use it: connect to an agent's PC, then show
// modally. The product's is FrmScreenView.

#include "monvista_cti/module1/MonvistaCtiContext.h"

#include <QString>

#include <functional>
#include <memory>

class ScreenViewWindow
{
public:
    virtual ~ScreenViewWindow() = default;
    virtual bool Init(const QString& vServer, qint32 vPort, const QString& vPWD) = 0;
    virtual void showModal() = 0;
};

using ScreenViewFactory = std::function<std::unique_ptr<ScreenViewWindow>()>;

// A new FrmScreenView behind the interface.
std::unique_ptr<ScreenViewWindow> makeFrmScreenView(std::shared_ptr<MonvistaCtiContext> context);
