// RAutoJoin: remote start of slave simulators: a client on a slave machine
// (autojoin.slave), else a server on autojoin.port for 8 clients.
#pragma once

class QInfo;

class RAutoJoin {
 public:
  static constexpr int kMaxClients = 8;

  explicit RAutoJoin(const QInfo* mainIni);
  ~RAutoJoin() = default;
  RAutoJoin(const RAutoJoin&) = delete;
  RAutoJoin& operator=(const RAutoJoin&) = delete;

  void Start();
  bool IsSlave() const { return slave; }
  bool IsStarted() const { return started; }
  int GetPort() const { return port; }

 private:
  bool slave = false;
  int port = 25011;
  bool started = false;
};
