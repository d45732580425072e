#pragma once
#include <algorithm>

#include "sound/ToneSink.h"

namespace sound {

// The speaker as the program drives it directly: on, a busy wait, another
// frequency, a busy wait, off. Refused keys must never hold up the keys behind
// them, so the caller may cut a busy wait short; the sound still plays for its
// full length, timed on the speaker's own clock, which then runs ahead of now.
// A beep that begins while the one before it (heard or absorbed) would still
// sound is absorbed: it is not heard and its waits take no time, so a flood of
// refusals sounds as one beep.
class DirectSpeaker {
  public:
    using Clock = ToneSink::Clock;

    explicit DirectSpeaker(ToneSink& sink) : sink_(sink) {}

    void on(double frequency, Clock::time_point now);
    void off(Clock::time_point now);
    // A busy wait of `length` starts now: the time it ends on the speaker's
    // clock, or `now` when the beep is absorbed and there is nothing to time.
    Clock::time_point waitEnds(Clock::duration length, Clock::time_point now);
    // The sound was silenced: the beep under way is over.
    void reset(Clock::time_point now);

  private:
    // A beep runs on the speaker's own clock, from its first change to the
    // speaker going off: each change comes where the wait before it ended,
    // however late the wait returned or the sink took the change. The first
    // comes now, or where cut-short waits took the speaker.
    Clock::time_point speakerTime(Clock::time_point now);

    ToneSink& sink_;
    bool on_ = false;
    bool absorbed_ = false;
    bool chained_ = false;             // within a beep (or a wait): its time is ahead_
    Clock::time_point ahead_{};        // where cut-short waits took the speaker's clock
    Clock::time_point quietAt_{};      // when the last beep, heard or absorbed, ends
    Clock::time_point absorbedEnd_{};  // when the absorbed beep would have ended
};

}  // namespace sound
