#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

// Whether the user name that ps prints for a uid names Claude. Names are looked up once per uid and looked
// up again after the password file changes.
class UserNames {
  public:
    explicit UserNames(std::string passwordFile = "/etc/passwd") : passwordFile(std::move(passwordFile)) {}

    //! Forgets every name if the password file changed since the last call; once per scan.
    void refresh();
    bool namesClaude(std::uint32_t uid);
    //! The extra patterns user names are matched against besides claude's; the names known are forgotten.
    void setPatterns(const std::vector<std::string>& patterns);

  private:
    std::string passwordFile;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    std::unordered_map<std::uint32_t, bool> known;
    std::vector<std::string> patterns;
};
