// Counts the primes below 200 by trial division.
func void Main() {
  int $count = 0
  int $last = 0
  int $n = 2
  while $n < 200 do $n++ {
    int $d = 2
    int $prime = 1
    while $d * $d <= $n and $prime do ++$d {
      if $n % $d == 0 {
        $prime = 0
      }
    }
    if $prime {
      $count += 1
      $last = $n
    }
  }
  print $count
  print $last
}
print "not run: Main is the entry"
