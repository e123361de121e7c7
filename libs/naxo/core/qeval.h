// Eval: reads a text as a 32-bit signed integer expression. Every integer setting passes through
// it, so numbers may be decimal, hexadecimal ("0x10", "$10"), octal ("010"), binary ("#101") or
// small expressions ("640x480", "2*3"). It never reports a syntax error: the longest beginning of
// the text that fits the grammar is evaluated and the rest ignored.
#ifndef NAXO_CORE_QEVAL_H
#define NAXO_CORE_QEVAL_H

// A null text warns and gives 0; an empty text gives 0. An expression too large for the
// evaluator's 40-entry tables warns and gives 0.
int Eval(const char* text);

#endif  // NAXO_CORE_QEVAL_H
