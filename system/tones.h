// The tone generator: a sound is a sequence of (frequency, duration) steps
// followed by silence, played to its end before the program goes on.
#ifndef VESTRAN_SYSTEM_TONES_H_
#define VESTRAN_SYSTEM_TONES_H_

#include <vector>

namespace vestran {

struct ToneStep {
  int hertz;
  int milliseconds;
};

class ToneGenerator {
 public:
  virtual ~ToneGenerator() = default;
  virtual void Play(const std::vector<ToneStep>& steps) = 0;
};

// Where the process can sound a tone (its terminal is a Linux console), the
// console's speaker; otherwise, on a terminal, the terminal bell and a wait
// of the sound's length; with no terminal at all, nothing.
class SystemToneGenerator : public ToneGenerator {
 public:
  // `fd` is the descriptor of standard output.
  explicit SystemToneGenerator(int fd) : fd_(fd) {}
  void Play(const std::vector<ToneStep>& steps) override;

 private:
  int fd_;
};

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_TONES_H_
