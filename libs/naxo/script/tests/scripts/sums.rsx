# Sums, and the language's own grouping of - and /.
int $s = 0
int $i = 1
while $i <= 100 do $i = $i + 1 {
  $s = $s + $i
}
print $s
float $f = 0.0
int $k = 0
while $k < 10 do $k++ {
  $f += 0.1
}
print $f
print 10 - 4 + 1
print 100 / 10 / 5
