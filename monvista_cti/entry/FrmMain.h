#pragma once

// The CTI monitor window: the queue monitor control above the agent monitor control. Loading it
// reads the start-up parameters and starts the monitor controls, the multicast channel, the CTI
// session, the soft phone and the auxiliary request window; unloading logs the session out and
// hands the start name back to the host's loader.

#include "monvista_cti/module1/FrmMainParts.h"

#include <QWidget>

#include <memory>

class FrmMain final : public QWidget
{
    Q_OBJECT
public:
    // The step marker of the load sequence before each group of steps.
    static constexpr int kMarkerStart = 0;
    static constexpr int kMarkerActivate = 10;
    static constexpr int kMarkerMulticast = 1;
    static constexpr int kMarkerCtiAndQueue = 2;
    static constexpr int kMarkerLayout = 3;
    static constexpr int kTwipsPerPixel = 15;

    // The context is the add-in's (never null); the window hands it on through its state.
    FrmMain(std::shared_ptr<MonvistaCtiContext> context, std::unique_ptr<FrmMainParts> parts,
            QWidget* parent = nullptr);
    ~FrmMain() override;

    // The load sequence; failures are shown in message boxes and the window stays loaded.
    void Form_Load();
    void Form_Resize();
    // Runs once, on close or destruction.
    void Form_Unload();

    FrmMainState& state() { return m_state; }
    const FrmMainState& state() const { return m_state; }
    int stepMarker() const { return m_stepMarker; }
    bool isUnloaded() const { return m_unloaded; }
    static int twipsToPixels(qint32 twips);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyControlLanguage();
    void loadAgentMap();
    void startMonitorControl();
    void startMulticast();
    void startQueue();
    void pushAgentMap();
    void attachSoftPhone();
    void openAuxWindow();
    void showLog();
    void findAgent();
    MonvistaCtiContext& context() const { return *m_state.context; }

    std::unique_ptr<FrmMainParts> m_parts;
    FrmMainState m_state;
    int m_stepMarker = kMarkerStart;
    bool m_unloaded = false;
};
