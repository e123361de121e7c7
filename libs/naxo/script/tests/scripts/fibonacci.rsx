func int fib(int $n) {
  if $n < 2 {
    return $n
  }
  return fib($n - 1) + fib($n - 2)
}
print fib(0)
print fib(1)
print fib(2)
print fib(10)
print fib(15)
int $a = 0
int $b = 1
int $i = 0
while $i < 46 do $i = $i + 1 {
  int $t = $a + $b
  $a = $b
  $b = $t
}
print $a
print $a + $b
