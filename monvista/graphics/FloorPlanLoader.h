#pragma once

// Decodes one floor plan on a thread of its own, so that opening a site never waits for its
// picture. The decoding job must own everything it reads. The picture crosses over through a state the thread
// and the owner share, under its lock; the owner is told by a queued call of its slot
// "floorPlanReady", which carries no data. Dropping the loader drops the picture: a thread still
// decoding finishes on its own with what it owns.

#include "monvista/graphics/PackedPicture.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QObject;

// A decoded floor plan and its packed form, made on the same thread while the picture is at hand.
struct FloorPlan
{
    QImage picture;
    PackedPicture packed;
};

class FloorPlanLoader final
{
public:
    FloorPlanLoader(QObject* receiver, std::function<FloorPlan()> decode);
    ~FloorPlanLoader();
    FloorPlanLoader(const FloorPlanLoader&) = delete;
    FloorPlanLoader& operator=(const FloorPlanLoader&) = delete;

    // The plan once decoded (a null picture when it could not be read), handed out once; nothing
    // while the thread is still at work.
    std::optional<FloorPlan> take();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
