func int fact(int $n) {
  if $n <= 1 {
    return 1
  }
  return $n * fact($n - 1)
}
func float power(float $b, int $e) {
  if $e == 0 {
    return 1.0
  }
  return $b * power($b, $e - 1)
}
int $depth = 0
func void down(int $n) {
  if $n > 0 {
    $depth++
    down($n - 1)
  }
}
print fact(10)
print fact(13)
print power(1.5, 4)
down(50)
print $depth
