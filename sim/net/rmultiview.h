// RMultiview: the link between the screens of a multi-screen set-up. The program
// owns it; on a slave machine it has a client (its link to the master).
#pragma once

class RMultiview {
 public:
  explicit RMultiview(bool isSlave) : hasClient(isSlave) {}
  ~RMultiview() = default;
  RMultiview(const RMultiview&) = delete;
  RMultiview& operator=(const RMultiview&) = delete;

  // True exactly on a slave machine.
  bool HasClient() const { return hasClient; }
  int GetFlags() const { return flags; }

 private:
  bool hasClient;
  int flags = 0;
};
