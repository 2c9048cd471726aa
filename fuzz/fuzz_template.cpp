// The report template reader: any file in FReports either reads, or answers false with a message; a
// template that reads is written back and reads again to the same text (nothing lost or invented).
#include "FuzzSupport.h"

#include "reports/engine/TemplateXml.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    report::Template first;
    QString error;
    if (!report::TemplateXml::parse(xml, &first, &error)) {
        FUZZ_CHECK(!error.isEmpty(), "a template refused says why");
        return 0;
    }
    const QByteArray written = report::TemplateXml::write(first);
    report::Template second;
    QString again;
    FUZZ_CHECK(report::TemplateXml::parse(written, &second, &again), "what was written reads again");
    FUZZ_CHECK(report::TemplateXml::write(second) == written, "written, read and written again: the same");
    return 0;
}
