#pragma once

#include "core/VukaCore.h"

#include "platform/base/AutoResetEvent.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The order queue and the three worker threads with their events.
struct CVukaCore::Workers
{
    std::mutex threadLock; // start and stop
    std::thread order;
    std::thread heartbeat;
    std::thread refresh;

    std::mutex queueLock;
    std::condition_variable queueReady;
    std::deque<COrder> queue;
    bool orderStop = false;
    bool accepting = false; // the order thread runs and takes orders

    platform::AutoResetEvent heartbeatStop;
    platform::AutoResetEvent refreshStop;
    platform::AutoResetEvent refreshRequest;
    std::atomic<bool> reconcileRequest{false};
};
