// Signs update packages for the updater of games built with a public key (LARK_UPDATE_PUBLIC_KEY).
//
//   sign_update keygen KEY.pem                    writes a new private key (readable by you only)
//                                                 and prints its public key
//   sign_update pubkey KEY.pem                    prints the public key of a private key
//   sign_update sign KEY.pem VERSION PACKAGE.zip  writes PACKAGE.zip.sig; VERSION is the version
//                                                 file exactly as the server will serve it

#include "UpdateSigner.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

bool readFile(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    bytes = content.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0)
        return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && written;
}

int usage()
{
    std::cerr << "usage: sign_update keygen KEY.pem\n"
                 "       sign_update pubkey KEY.pem\n"
                 "       sign_update sign KEY.pem VERSION PACKAGE.zip\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using lark::tools::UpdateSigner;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3) {
        const std::string key = UpdateSigner::generatePrivateKey();
        if (key.empty() || !writeFile(argv[2], key, 0600)) {
            std::cerr << "sign_update: cannot write a new key to " << argv[2] << " (an existing file is kept)\n";
            return 1;
        }
        std::cout << UpdateSigner::publicKeyOf(key) << "\n";
        return 0;
    }
    std::string key;
    if ((command == "pubkey" && argc == 3) || (command == "sign" && argc == 5)) {
        if (!readFile(argv[2], key)) {
            std::cerr << "sign_update: cannot read " << argv[2] << "\n";
            return 1;
        }
    } else {
        return usage();
    }
    if (command == "pubkey") {
        const std::string publicKey = UpdateSigner::publicKeyOf(key);
        if (publicKey.empty()) {
            std::cerr << "sign_update: " << argv[2] << " is not an Ed25519 private key\n";
            return 1;
        }
        std::cout << publicKey << "\n";
        return 0;
    }
    std::string version;
    if (!readFile(argv[3], version)) {
        std::cerr << "sign_update: cannot read " << argv[3] << "\n";
        return 1;
    }
    const std::string signature = UpdateSigner::sign(key, version, argv[4]);
    const std::string out = std::string(argv[4]) + ".sig";
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    if (signature.empty() || !(file << signature)) {
        std::cerr << "sign_update: cannot sign " << argv[4] << "\n";
        return 1;
    }
    std::cout << out << "\n";
    return 0;
}
