// RNetwork: multiplayer racing over the network (server or client), with its 50
// client slots. The manager builds it from the multiplayer.* settings and creates
// the session when multiplayer is enabled. It keeps no pointer to the settings: the
// manager replaces its main ini when the settings are reloaded.
#pragma once

class QInfo;

class RNetwork {
 public:
  static constexpr int kMaxClients = 50;
  enum { SERVER = 1, CLIENT = 2 };

  explicit RNetwork(const QInfo* mainIni);
  ~RNetwork() = default;
  RNetwork(const RNetwork&) = delete;
  RNetwork& operator=(const RNetwork&) = delete;

  // Re-reads the multiplayer.* settings (null: leaves them as they are).
  void LoadSettings(const QInfo* mainIni);
  // Starts the server or the client; false without multiplayer.
  bool Create();
  // The per-frame message pump.
  void Handle();
  void ResetClients();

  bool IsEnabled() const { return enabled; }
  int GetFlags() const { return flags; }
  int GetHandleCount() const { return handled; }

 private:
  bool enabled = false;
  bool server = false;
  bool audience = false;
  int expectedClients = 0;
  int expectedClientsTimeout = 0;
  bool linearInterpolation = false;
  int flags = 0;
  int clientIds[kMaxClients];
  int clientCount = 0;
  int handled = 0;
};
