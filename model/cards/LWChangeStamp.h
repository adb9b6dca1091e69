#pragma once
// Change stamps: numbers drawn from one process-wide counter that only grows. A model object takes a
// fresh stamp when it is made and again whenever a property it stores changes. A stamp is never handed
// out twice, so an object that still shows the stamp someone remembered for it has not changed since,
// and any change (of it, or of a new object made later at the same address) shows a larger stamp than
// every one remembered before it. The deck save uses this to encode only the cards that changed.
//
// Thread safety: any thread.

#include <QtGlobal>

quint64 lwNextChangeStamp();
