# Reads the demo car through the script bindings and leaves what it saw in shared variables,
# where the host (and the race network) can read them.
shared int $cars = get carcount
rcar $car = get local car
shared float $carx = get $car pos x
shared float $carz = get $car pos z
shared int $isai = get $car is ai
shared int $alive = get $car alive
rcar $none = get car 99
shared int $nonealive = get $none alive
shared int $same = $car == get car 0
shared int $time = simtime
shared string $dir = trackdir
shared int $paused = paused
pause
shared int $pausedafter = paused
unpause
set color r 1.0 g 0.5 b 0.25
paint "script" at x 10 y 20
send "echo from a script" to console
# Stops here, so the host can read the shared variables before the end removes them.
interrupt
