// The skill module frames the missile messages (categories 78..84); the missile module sits above
// it and handles them through the logic world's table. Without it they are dropped.
#pragma once

class SRecordValues;

// Hands the record, decoded by its category's layout, to the table's missile handler; false
// without one. Main thread only.
bool SDispatchMissleMsg(const SRecordValues& msg);
