// The host's services below every sub-layer: the clock, the idle hook
// through which quilvo-script and the tests drive the program from inside
// its own message loop, the events they observe, the fatal exit, and making
// folders. They call nothing of the platform; the platform's control
// (platform.h) sets them up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The clock starts at 0 milliseconds. On the virtual clock time moves only
// when AdvanceClock is called; on the real one it is the host's monotonic
// clock.
void StartClock(bool virtualClock);
bool VirtualClock();
uint32_t Now();
void AdvanceClock(uint32_t milliseconds);
// The real clock: sleeps until Now() reaches when (at once if it has).
void SleepUntil(uint32_t when);

// When the queue has nothing to deliver, USER runs the idle hook. It
// returns Continue after it queued input or advanced the clock, Wait to let
// a real clock run, Abandon to unwind the whole run.
enum class Idle { Continue, Wait, Abandon };
void SetIdleHook(std::function<Idle()> hook);
// Runs the hook; false when none is set.
bool RunIdleHook(Idle *result);

// Observed events (message boxes, the help window, the fatal exit).
void SetEventSink(std::function<void(const std::string &)> sink);
void ReportEvent(const std::string &text);

// Thrown by _dos_exit and caught by RunProgram: the program ends with its
// status right after its message box.
struct ProgramExit {
  int status;
};
// Thrown when the idle hook asks to abandon the run.
struct RunAbandoned {};

// Makes a folder and the folders above it that are missing; one that
// cannot be made is left for the caller's next step to find.
void MakeDirectories(const std::string &path);

// Forgets the idle hook (the event sink stays).
void ResetHost();

} // namespace platform
