/* String building: int + string gives a string; the chain groups from the right. */
string $s = ""
int $i = 0
while $i < 5 {
  $i = $i + 1
  $s = $s + $i + ","
}
print $s
print "pi " + 3.25
print "12" == 12
