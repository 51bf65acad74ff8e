// A bare C++ program for process_bench to compare SL2's start with: it
// shows the first prompt SL2 shows and waits for the answer.
#include <iostream>
#include <string>

int main() {
  std::cout << "Please input FIRST name? " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  return 0;
}
