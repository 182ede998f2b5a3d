#include "transfer/url_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scripted_port.h"

namespace qw::transfer {
namespace {

namespace fs = std::filesystem;
using testing::Folder;

TEST(UrlSource, WhichNamesAreUrlsAndWhatTheyAreSentAs) {
    const std::pair<const char*, bool> urls[] = {
        {"http://h/a", true}, {"HTTPS://h/a", true}, {"ftp://u@h/a", true}, {"file:///etc/hostname", false},
        {"sftp://h/a", false}, {"data.bin", false}, {"/tmp/http://x", false}};
    for (const auto& [name, url] : urls) EXPECT_EQ(IsFetchableUrl(name), url) << name;
    const std::pair<const char*, const char*> names[] = {
        {"http://127.0.0.1:8000/dir/data.bin", "data.bin"},
        {"https://h:8443/a/b%20c.txt?x=1#top", "b c.txt"},
        {"ftp://u:p@h/f.txt", "f.txt"},
        {"HTTP://H/UP.TXT", "UP.TXT"},
        {"http://h/", "index.html"},
        {"http://h", "index.html"},
        {"http://h/?name=x.txt", "index.html"},
        // Escapes never lead anywhere but the last name.
        {"http://h/a/..%2F..%2Fetc%2Fpasswd", "passwd"},
        {"http://h/a/..%5Cwin.ini", "win.ini"},
        {"http://h/x/%2e%2e", "index.html"},
        {"http://h/a%01%0Db", "ab"},
        {"http://h/100%", "100%"},
    };
    for (const auto& [url, name] : names) EXPECT_EQ(UrlFileName(url), name) << url;
}

TEST(UrlSource, ShownWithoutItsPassword) {
    const std::pair<const char*, const char*> urls[] = {
        {"ftp://u:p@h:21/f.txt", "ftp://u@h:21/f.txt"},
        {"https://u:p%40q@h/a", "https://u@h/a"},  // the last "@" ends the user part
        {"ftp://u@h/f", "ftp://u@h/f"},
        {"http://h/a:b@c", "http://h/a:b@c"},      // an "@" in the path is no user part
        {"http://h:80/?q=a:b@c", "http://h:80/?q=a:b@c"},
        {"http://h", "http://h"},
    };
    for (const auto& [url, shown] : urls) EXPECT_EQ(UrlWithoutPassword(url), shown) << url;
}

// A reader that hands out `pieces`, then says whether the document was read whole.
UrlReader Pieces(std::vector<std::string> pieces, bool whole = true, std::string* asked = nullptr) {
    return [=](const std::string& url, const std::function<bool(std::string_view)>& write) {
        if (asked) *asked = url;
        for (const std::string& p : pieces)
            if (!write(p)) return false;
        return whole;
    };
}

std::size_t FilesIn(const std::string& dir) {
    return std::size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(UrlSource, TheDocumentIsKeptPrivatelyWhileItIsNeeded) {
    Folder f;
    const std::string dir = f.File("config/quillwin");  // made when missing
    std::string asked;
    std::string path;
    {
        FetchedFile fetched;
        ASSERT_TRUE(fetched.Fetch(Pieces({"abc", std::string(20000, 'x'), "end"}, true, &asked),
                                  "http://h/dir/my%20data.bin", dir));
        EXPECT_EQ(asked, "http://h/dir/my%20data.bin");
        EXPECT_EQ(fetched.Name(), "my data.bin");
        path = fetched.Path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir));
        EXPECT_EQ(f.Read("config/quillwin/" + fs::path(path).filename().string()), "abc" + std::string(20000, 'x') + "end");
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // A second document beside it gets a name of its own.
        FetchedFile other;
        ASSERT_TRUE(other.Fetch(Pieces({"2"}), "http://h/dir/my%20data.bin", dir));
        EXPECT_NE(other.Path(), path);
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(FilesIn(dir), 0u);
}

TEST(UrlSource, AFailedOrStoppedFetchLeavesNothing) {
    Folder f;
    FetchedFile fetched;
    EXPECT_FALSE(fetched.Fetch(Pieces({"part"}, false), "http://h/a.txt", f.path));
    EXPECT_TRUE(fetched.Path().empty());
    int pieces = 0;
    EXPECT_FALSE(fetched.Fetch(Pieces({"1", "2", "3"}), "http://h/a.txt", f.path, [&] { return ++pieces > 1; }));
    EXPECT_FALSE(fetched.Fetch({}, "http://h/a.txt", f.path));  // no URL reader in this build
    f.Write("plain", "");
    EXPECT_FALSE(fetched.Fetch(Pieces({"x"}), "http://h/a.txt", f.File("plain")));  // no folder there
    EXPECT_EQ(FilesIn(f.path.string()), 1u);
}

}  // namespace
}  // namespace qw::transfer
