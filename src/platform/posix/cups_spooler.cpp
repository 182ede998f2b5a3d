// The spooler's raw path: a CUPS job whose document has the raw format, so
// the queue hands the bytes to the printer unchanged. The scheduler is the
// one libcups finds (CUPS_SERVER, client.conf, else the local one).
#include "platform/printing.h"

#if QW_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace qw::platform {
namespace {

#if QW_HAVE_CUPS

http_t* Connect(std::string* error) {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                10000, nullptr);
    if (!http && error) *error = std::string("Can't reach the print scheduler at ") + cupsServer();
    return http;
}

std::string DefaultOn(http_t* http) {
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(http, &dests);
    std::string name;
    for (int i = 0; i < n; ++i)
        if (dests[i].is_default && !dests[i].instance) name = dests[i].name;
    cupsFreeDests(n, dests);
    return name;
}

class CupsRawJob final : public RawJob {
public:
    CupsRawJob(http_t* http, std::string printer, std::string document, int job)
        : http_(http), printer_(std::move(printer)), document_(std::move(document)), job_(job) {}
    ~CupsRawJob() override {
        if (job_ != 0) Cancel();
        httpClose(http_);
    }

    bool Write(std::string_view bytes) override {
        if (job_ == 0) return false;
        if (!started_) {
            if (cupsStartDocument(http_, printer_.c_str(), job_, document_.c_str(),
                                  CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
                return false;
            started_ = true;
        }
        if (bytes.empty()) return true;
        return cupsWriteRequestData(http_, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
    }

    bool Finish(std::string* error) override {
        if (job_ == 0) return false;
        // A job with nothing written still gets its (empty) document, so the
        // queue closes it instead of waiting for more.
        bool ok = Write({});
        ipp_status_t status = started_ ? cupsFinishDocument(http_, printer_.c_str()) : IPP_STATUS_ERROR_INTERNAL;
        ok = ok && status <= IPP_STATUS_OK_EVENTS_COMPLETE;
        if (!ok && error) *error = cupsLastErrorString();
        job_ = 0;
        return ok;
    }

    void Cancel() override {
        if (job_ == 0) return;
        cupsCancelJob2(http_, printer_.c_str(), job_, 0);
        job_ = 0;
    }

private:
    http_t* http_;
    std::string printer_;
    std::string document_;
    int job_;
    bool started_ = false;
};

class CupsSpooler final : public Spooler {
public:
    std::unique_ptr<RawJob> OpenRaw(const std::string& printer, const std::string& document,
                                    std::string* error) override {
        http_t* http = Connect(error);
        if (!http) return nullptr;
        std::string queue = printer.empty() ? DefaultOn(http) : printer;
        if (queue.empty()) {
            if (error) *error = "No default printer is assigned";
            httpClose(http);
            return nullptr;
        }
        int job = cupsCreateJob(http, queue.c_str(), document.c_str(), 0, nullptr);
        if (job == 0) {
            if (error) *error = cupsLastErrorString();
            httpClose(http);
            return nullptr;
        }
        return std::make_unique<CupsRawJob>(http, queue, document, job);
    }

    std::string DefaultPrinter() override {
        http_t* http = Connect(nullptr);
        if (!http) return {};
        std::string name = DefaultOn(http);
        httpClose(http);
        return name;
    }

    std::vector<std::string> Printers() override {
        std::vector<std::string> names;
        http_t* http = Connect(nullptr);
        if (!http) return names;
        cups_dest_t* dests = nullptr;
        int n = cupsGetDests2(http, &dests);
        for (int i = 0; i < n; ++i)
            if (!dests[i].instance) names.push_back(dests[i].name);
        cupsFreeDests(n, dests);
        httpClose(http);
        return names;
    }
};

#else

class CupsSpooler final : public Spooler {
public:
    std::unique_ptr<RawJob> OpenRaw(const std::string&, const std::string&,
                                    std::string* error) override {
        if (error) *error = "Printing through the spooler is not available (built without libcups)";
        return nullptr;
    }
    std::string DefaultPrinter() override { return {}; }
    std::vector<std::string> Printers() override { return {}; }
};

#endif

}  // namespace

Spooler& SystemSpooler() {
    static CupsSpooler spooler;
    return spooler;
}

}  // namespace qw::platform
