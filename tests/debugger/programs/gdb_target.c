/* The program the gdb session test debugs: calls to step through, a global that
   changes, a float, a table to examine and a loop that only an interrupt and a
   changed variable end. Built with -O0 -g so that every line is a line; the loop
   bodies stay on lines of their own, for next and step. */
/* clang-format off */

volatile int stop_spinning;
volatile int counter;
int total;
float scale = 1.5f;
unsigned table[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};

static int add(int a, int b) {
  int sum = a + b;
  return sum;
}

int work(int n) {
  int acc = 100;
  for (int i = 0; i < n; ++i)
    acc = add(acc, i);
  return acc;
}

void spin(void) {
  while (!stop_spinning)
    counter = counter + 1;
}

int main(void) {
  float f = scale * 2.0f;
  int r = work(5);
  total = r + 100;
  spin();
  return r + (int)f;
}
