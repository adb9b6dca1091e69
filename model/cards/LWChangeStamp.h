#pragma once
// Change stamps: numbers that tell whether a model object changed since someone looked at it. A model
// object takes a fresh stamp when it is made and again whenever a property it stores changes.
//
// What a stamp promises:
//   - Unique: no stamp is handed out twice, on any thread. So one object that still shows the stamp
//     someone remembered for it has not changed since, and no other object (a new one made later at
//     the same address included) ever shows that stamp. Comparing one object's stamp for equality
//     needs nothing more.
//   - Ordered across a floor: every stamp drawn after lwRaiseChangeStampFloor() (by a draw that
//     happens after the raise returns, on any thread) is larger than every stamp drawn before the
//     raise began. Without a raise in between, stamps drawn on different threads may come in any
//     order: a thread draws from a block of stamps it reserved earlier, which may lie below stamps
//     other threads handed out since (drawing then touches no memory shared between threads).
//     Stamps drawn on one thread grow.
//
// Who remembers the newest (largest) stamp over several objects and later takes "the same newest
// stamp" for "none of them changed" must raise the floor after reading the stamps it remembers, and
// before any of those objects may change again. Any change after that (of one of them, or of a new
// object made at a remembered address) then shows a stamp above every remembered one, so the newest
// stamp moves. The deck save does this to encode only the cards that changed.
//
// Thread safety: any thread. Stamps start at 1; 0 is never handed out.

#include <QtGlobal>

quint64 lwNextChangeStamp();

// Makes every thread's next stamp larger than every stamp drawn so far (see above). Cheap: one
// atomic step; each thread pays one reservation from the shared counter at its next draw.
void lwRaiseChangeStampFloor();
