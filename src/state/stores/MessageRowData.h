#pragma once

#include "state/stores/HistoryMerge.h"

#include <QMetaType>
#include <QStringList>

namespace state {

// Everything one message row shows that can change, as one value: the shared record with its live signature,
// the row's place in its run, and the parts from outside the record. Equal values show the same.
struct MessageRowData
{
    Q_GADGET
public:
    MessagePtr message;
    QString liveSig;
    bool firstOfGroup = true;
    bool lastOfGroup = true;
    bool continuesGroup = false;
    bool peerRead = false;
    QStringList tags;
    bool selecting = false;
    bool selected = false;
    bool snapping = false;

    bool operator==(const MessageRowData &) const = default;
};

} // namespace state

Q_DECLARE_METATYPE(state::MessageRowData)
