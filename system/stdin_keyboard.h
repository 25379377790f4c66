// The keyboard on standard input.
//
// When standard input is a terminal, it is put in raw mode for the life of
// the object (keys arrive one by one, unechoed, Ctrl-C as a byte) and its
// mode is put back by Release(), by the destructor, and before a signal ends
// the process.  Otherwise its bytes are read as keys just the same, so that
// the program can be scripted; the end of the input is the break key.
//
// SIGINT counts as the break key; SIGTERM, SIGHUP and SIGQUIT end the wait for a key
// with TerminatedBySignal, so that the program can put everything back
// before it goes.
#ifndef VESTRAN_SYSTEM_STDIN_KEYBOARD_H_
#define VESTRAN_SYSTEM_STDIN_KEYBOARD_H_

#include <termios.h>

#include <array>
#include <cstddef>

#include "system/keyboard.h"

namespace vestran {

class StdinKeyboard : public Keyboard {
 public:
  StdinKeyboard();
  ~StdinKeyboard() override;
  StdinKeyboard(const StdinKeyboard&) = delete;
  StdinKeyboard& operator=(const StdinKeyboard&) = delete;

  Key ReadKey() override;
  // Gives the terminal back its mode; later calls do nothing.
  void Release() override;

 private:
  class Bytes : public KeyBytes {
   public:
    int Next(int wait_ms) override;

   private:
    std::array<unsigned char, 4096> buffer_;
    size_t size_ = 0;
    size_t next_ = 0;
  };

  Bytes bytes_;
  KeyDecoder decoder_;
  bool raw_ = false;
  termios saved_{};
};

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_STDIN_KEYBOARD_H_
