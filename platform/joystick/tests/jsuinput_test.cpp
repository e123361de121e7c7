// The SDL haptic back end against a force-feedback device of the kernel's own, made through
// /dev/uinput: effects reach the device with their levels, are updated in place and run, and
// the auto-centre switch arrives. Skipped where /dev/uinput cannot be opened or SDL does not
// see the device (containers without device nodes).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/joystick/jsdevice.h"
#include "platform/joystick/jsresult.h"
#include "platform/joystick/jssubsystem.h"

namespace {

// Given to the kernel device and searched for by FindDevice, so both must use the same text.
constexpr const char* kName = "Tovik uinput FF Wheel";

// A kernel input device with force feedback whose effect uploads, plays and auto-centre
// requests are answered and kept by a thread of its own.
class UinputWheel {
 public:
  // Serve changes the records below while holding this, and WaitFor evaluates its predicate under
  // it.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, ff_effect> effects;  // by effect id, as last uploaded
  // By effect id, the value of the last play event: the repeat count, or 0 for a stop.
  std::map<int, int> plays;
  // Counts updates as well as new effects, since the kernel delivers both as uploads.
  int uploads = 0;
  // Stays -1 until a request arrives, so that a request for 0 can be told from none.
  int autoCenter = -1;

  // Declares the buttons, axes and force-feedback types first, because the kernel fixes the
  // capabilities at UI_DEV_CREATE. On failure the destructor still closes whatever was opened.
  bool Create() {
    // Non-blocking, so that the read loop in Serve ends once the queue is empty instead of hanging
    // there.
    fd = open("/dev/uinput", O_RDWR | O_NONBLOCK);
    if (fd < 0) return false;
    ioctl(fd, UI_SET_EVBIT, EV_KEY);
    // Joystick buttons together with the X and Y axes let the device be recognised as a joystick.
    for (int b = BTN_TRIGGER; b < BTN_TRIGGER + 4; b++)
      ioctl(fd, UI_SET_KEYBIT, b);
    ioctl(fd, UI_SET_EVBIT, EV_ABS);
    ioctl(fd, UI_SET_EVBIT, EV_FF);
    for (int f :
         {FF_CONSTANT, FF_FRICTION, FF_INERTIA, FF_PERIODIC, FF_TRIANGLE, FF_GAIN, FF_AUTOCENTER})
      ioctl(fd, UI_SET_FFBIT, f);
    for (int axis : {ABS_X, ABS_Y}) {
      ioctl(fd, UI_SET_ABSBIT, axis);
      uinput_abs_setup abs;
      memset(&abs, 0, sizeof(abs));
      abs.code = static_cast<__u16>(axis);
      abs.absinfo.minimum = -32768;
      abs.absinfo.maximum = 32767;
      ioctl(fd, UI_ABS_SETUP, &abs);
    }
    uinput_setup setup;
    memset(&setup, 0, sizeof(setup));
    setup.id.bustype = BUS_USB;
    setup.id.vendor = 0x7e57;
    setup.id.product = 0x3232;
    snprintf(setup.name, sizeof(setup.name), "%s", kName);
    // The kernel refuses to create a device that has EV_FF but room for no effects.
    setup.ff_effects_max = 16;
    if (ioctl(fd, UI_DEV_SETUP, &setup) != 0 || ioctl(fd, UI_DEV_CREATE) != 0) return false;
    created = true;
    // An effect upload blocks its caller until the device side answers, so the test thread cannot
    // serve its own requests.
    reader = std::thread([this] { Serve(); });
    return true;
  }
  ~UinputWheel() {
    // The thread must have ended before the device is destroyed and the descriptor closed, as
    // Serve uses both. Its 20 ms poll timeout bounds the wait for it to notice stop.
    stop = true;
    if (reader.joinable()) reader.join();
    if (created) ioctl(fd, UI_DEV_DESTROY);
    if (fd >= 0) close(fd);
  }
  // Gives up after three seconds and returns false. The predicate is tested before the first wait,
  // so an event that has already arrived is not missed.
  template <class Pred>
  bool WaitFor(Pred pred) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(3), [&] { return pred(); });
  }

 private:
  void Serve() {
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      input_event ev;
      while (read(fd, &ev, sizeof(ev)) == static_cast<ssize_t>(sizeof(ev))) {
        std::lock_guard<std::mutex> lock(mutex);
        if (ev.type == EV_UINPUT && ev.code == UI_FF_UPLOAD) {
          uinput_ff_upload up;
          memset(&up, 0, sizeof(up));
          up.request_id = static_cast<__u32>(ev.value);
          // The event carries only a request id; this call fetches the effect for it.
          // UI_END_FF_UPLOAD then returns retval and releases the blocked caller.
          if (ioctl(fd, UI_BEGIN_FF_UPLOAD, &up) != 0) continue;
          // An update comes with the id of the existing effect and replaces its entry.
          effects[up.effect.id] = up.effect;
          uploads++;
          up.retval = 0;
          ioctl(fd, UI_END_FF_UPLOAD, &up);
        } else if (ev.type == EV_UINPUT && ev.code == UI_FF_ERASE) {
          uinput_ff_erase er;
          memset(&er, 0, sizeof(er));
          er.request_id = static_cast<__u32>(ev.value);
          if (ioctl(fd, UI_BEGIN_FF_ERASE, &er) != 0) continue;
          // Erasing uses the same begin and end handshake, and its caller waits for the answer
          // too.
          effects.erase(static_cast<int>(er.effect_id));
          er.retval = 0;
          ioctl(fd, UI_END_FF_ERASE, &er);
        } else if (ev.type == EV_FF && ev.code == FF_AUTOCENTER) {
          autoCenter = ev.value;
        } else if (ev.type == EV_FF && ev.code != FF_GAIN) {
          // Gain and auto-centre share the EV_FF type with play events. With those two codes taken
          // out, the code is an effect id.
          plays[ev.code] = ev.value;
        }
        changed.notify_all();
      }
    }
  }

  int fd = -1;
  bool created = false;
  std::atomic<bool> stop{false};
  std::thread reader;
};

// The position of the named device once SDL has seen it, or -1.
int FindDevice() {
  // Hotplug detection is asynchronous, so this keeps updating SDL for about three seconds: 150
  // tries, 20 ms apart.
  for (int tries = 0; tries < 150; tries++) {
    SDL_JoystickUpdate();
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
      const char* n = SDL_JoystickNameForIndex(i);
      if (n && strcmp(n, kName) == 0) return i;
    }
    SDL_Delay(20);
  }
  return -1;
}

TEST(JsUinput, EffectsReachAKernelForceFeedbackDevice) {
  UinputWheel wheel;
  if (!wheel.Create()) GTEST_SKIP() << "no /dev/uinput here";
  ASSERT_TRUE(JsInit()) << JsError();
  // Stops SDL on every way out, including a skip or a failed assertion. Declared before d and
  // after wheel, it runs once the device is closed and while the kernel device still exists.
  struct Quit {
    ~Quit() { JsQuit(); }
  } quit;
  const int index = FindDevice();
  if (index < 0) GTEST_SKIP() << "SDL does not see uinput devices here";
  JsDevice d;
  ASSERT_EQ(d.Open(index), JS_OK);
  EXPECT_STREQ(d.GetName(), kName);
  JsHaptic* h = d.GetHaptic();
  ASSERT_NE(h, nullptr) << JsError();
  const uint32_t want = JsHaptic::CAN_CONSTANT | JsHaptic::CAN_FRICTION | JsHaptic::CAN_INERTIA |
                        JsHaptic::CAN_TRIANGLE | JsHaptic::CAN_AUTOCENTER;
  // Masked with want, so extra features do not fail the test.
  EXPECT_EQ(h->GetFeatures() & want, want);

  JsEffect constant;
  constant.magnitude = 5000;
  int id = -1;
  ASSERT_EQ(h->Create(constant, &id), JS_OK);
  ASSERT_TRUE(wheel.WaitFor([&] { return wheel.effects.count(id) != 0; }));
  EXPECT_EQ(wheel.effects[id].type, FF_CONSTANT);
  // 5000 * 32767 / 10000 is 16383.5, truncated.
  EXPECT_EQ(wheel.effects[id].u.constant.level, 16383);
  // The id exists already, so only a higher upload count shows that the update has arrived.
  const int uploads = wheel.uploads;
  constant.magnitude = -10000;
  ASSERT_EQ(h->Update(id, constant), JS_OK);
  ASSERT_TRUE(wheel.WaitFor([&] { return wheel.uploads > uploads; }));
  EXPECT_EQ(wheel.effects[id].u.constant.level, -32767);  // the same effect, updated
  ASSERT_EQ(h->Run(id), JS_OK);
  // The 1 is the single iteration that Run asks for.
  EXPECT_TRUE(wheel.WaitFor([&] { return wheel.plays.count(id) && wheel.plays[id] == 1; }));

  JsEffect friction;
  friction.type = JsEffect::FRICTION;
  friction.coefficient = 3000;
  int frictionId = -1;
  ASSERT_EQ(h->Create(friction, &frictionId), JS_OK);
  ASSERT_TRUE(wheel.WaitFor([&] { return wheel.effects.count(frictionId) != 0; }));
  EXPECT_EQ(wheel.effects[frictionId].type, FF_FRICTION);
  // 3000 * 32767 / 10000 is 9830.1, truncated; the default gain of 10000 leaves it unchanged.
  EXPECT_EQ(wheel.effects[frictionId].u.condition[0].right_coeff, 9830);

  ASSERT_EQ(h->SetAutoCenter(false), JS_OK);
  EXPECT_TRUE(wheel.WaitFor([&] { return wheel.autoCenter == 0; }));
}

}  // namespace
