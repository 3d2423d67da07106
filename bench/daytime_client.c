/* The floor for a daytime client: resolve, connect, one receive, close. */
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
  struct hostent* host = gethostbyname(argc > 1 ? argv[1] : "127.0.0.1");
  if (host == NULL || host->h_addr_list[0] == NULL) {
    return 1;
  }
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  /* Port 13 is the daytime service, stored in network byte order. */
  address.sin_port = htons(13);
  /* An IPv4 address is 4 bytes and comes already in network byte order, so it is copied unchanged. */
  memcpy(&address.sin_addr, host->h_addr_list[0], 4);
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0 || connect(s, (struct sockaddr*)&address, sizeof address) < 0) {
    return 255;
  }
  char reply[1024];
  /* A closed connection (0) and an error (-1) both end as status 255. */
  long count = recv(s, reply, 1023, 0);
  close(s);
  return count > 0 ? 0 : 255;
}
