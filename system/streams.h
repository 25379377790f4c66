// Standard output and standard error of the process.
#ifndef VESTRAN_SYSTEM_STREAMS_H_
#define VESTRAN_SYSTEM_STREAMS_H_

#include <string>

namespace vestran {

class Streams {
 public:
  virtual ~Streams() = default;
  virtual bool OutputIsTerminal() const = 0;
  // Bytes to standard output (the screen's drawing when it is a terminal).
  virtual void WriteOutput(const std::string& bytes) = 0;
  // Bytes to standard error (UTF-8 text: reports and error boxes).
  virtual void WriteError(const std::string& bytes) = 0;
};

class ProcessStreams : public Streams {
 public:
  ProcessStreams();
  bool OutputIsTerminal() const override { return terminal_; }
  void WriteOutput(const std::string& bytes) override;
  void WriteError(const std::string& bytes) override;

 private:
  bool terminal_;
};

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_STREAMS_H_
