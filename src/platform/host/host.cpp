// The clock, the idle hook, events and folders.
#include "host/host.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace platform {

namespace {

bool Virtual = false;
uint32_t VirtualNow = 0;
std::chrono::steady_clock::time_point Epoch;
std::function<Idle()> IdleHook;
std::function<void(const std::string &)> EventSink;

} // namespace

void StartClock(bool virtualClock) {
  Virtual = virtualClock;
  VirtualNow = 0;
  Epoch = std::chrono::steady_clock::now();
}

bool VirtualClock() {
  return Virtual;
}

uint32_t Now() {
  if (Virtual)
    return VirtualNow;
  auto elapsed = std::chrono::steady_clock::now() - Epoch;
  // The cast keeps the low 32 bits, so the count returns to 0 after about 49.7 days.
  return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void AdvanceClock(uint32_t milliseconds) {
  // Moves only the virtual time; on the real clock Now does not read it.
  VirtualNow += milliseconds;
}

void SleepUntil(uint32_t when) {
  if (Virtual)
    return;
  // To the start of that millisecond of the clock, which wraps as Now does.
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - Epoch);
  // The signed difference stays right across the wrap: with the clock at 4294967290 and when at 5,
  // ahead is 11. A moment already past comes out negative and does not sleep.
  int32_t ahead = (int32_t)(when - (uint32_t)elapsed.count());
  if (ahead > 0)
    std::this_thread::sleep_until(Epoch + elapsed + std::chrono::milliseconds(ahead));
}

void SetIdleHook(std::function<Idle()> hook) {
  IdleHook = std::move(hook);
}

bool RunIdleHook(Idle *result) {
  if (!IdleHook)
    return false;
  *result = IdleHook();
  return true;
}

void SetEventSink(std::function<void(const std::string &)> sink) {
  EventSink = std::move(sink);
}

void ReportEvent(const std::string &text) {
  if (EventSink)
    EventSink(text);
}

void MakeDirectories(const std::string &path) {
  // Starts at 1 so that a leading slash yields no empty name. "/a/b" makes "/a", then "/a/b";
  // mkdir simply fails on a folder that exists, and the loop goes on.
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/')
      mkdir(path.substr(0, i).c_str(), 0755);
}

void ResetHost() {
  IdleHook = nullptr;
}

} // namespace platform
