/* The floor of a program start on this machine: one write, no loader. */
#include <stdio.h>

int main(void) {
  puts("hello");
  return 0;
}
