#pragma once
// LWOperationQueue: runs operations one after another, in the order added, on a background thread
// of its own (a QThread made when work arrives and ended when the queue runs dry, so a network
// operation can run a local event loop in it).
//
// Destroying the queue never waits: an operation still running finishes on its thread (it holds a
// share of the operation) and the operations not yet started are dropped. Waiting here could lock
// against an operation that is handing a value to the main thread. Add from the main thread.

#include <memory>

class LWOperationWithProgress;

class LWOperationQueue {
public:
    LWOperationQueue();
    ~LWOperationQueue();

    LWOperationQueue(const LWOperationQueue&) = delete;
    LWOperationQueue& operator=(const LWOperationQueue&) = delete;

    void addOperation(std::shared_ptr<LWOperationWithProgress> operation);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
