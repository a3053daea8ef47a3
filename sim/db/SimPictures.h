#pragma once

#include "sim/model/SimTopology.h"

#include <QColor>
#include <QString>

namespace sim {

// Default colour of each agent status 0..10, as the seat map shows it.
QColor statusColor(int status);

// Writes "Image/AgentStatus1.bmp" ... "Image/AgentStatus11.bmp" below programDir (existing files are kept).
bool writeStatusPictures(const QString& programDir, QString* error);

// Draws every site's floor plan (rooms, desks, aisles) and the centres' city maps into programDir,
// at the paths their stored names ("<ORVSC>\Image\Map\...") stand for. Pictures drawn for the same
// centre (signature) by the same drawing code are kept and not drawn again; a missing one is drawn;
// for another centre or drawing code all are drawn anew. `drawn`, when given, counts the pictures drawn.
bool writeFloorPlans(const Topology& topology, const QString& signature, const QString& programDir,
                     QString* error, int* drawn = nullptr);

// The file a stored name "<ORVSC>\a\b.bmp" stands for below programDir.
QString storedNameToPath(const QString& storedName, const QString& programDir);

} // namespace sim
