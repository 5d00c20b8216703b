// Positions asked of one document from several threads at once: the first asks build the document's
// index of its text, which every thread then reads.
#include "Platform/QelXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(QelXmlConcurrency, FirstPositionsAskedFromSeveralThreadsAtOnce) {
    std::string text = "<a>\n";
    for (int i = 0; i < 200; ++i)
        text += "  <b x=\"" + std::to_string(i) + "\">\xC3\xA4</b>\r\n";
    text += "</a>";
    // A document builds its index once, so each round needs a new one to have a first ask again.
    for (int round = 0; round < 20; ++round) {
        qel::xml::Document doc;
        ASSERT_TRUE(doc.loadString(text));
        // Gathered without asking for a position, so the index does not exist yet when the threads
        // start.
        std::vector<qel::xml::const_Node> nodes;
        for (auto b = doc.documentElement()->FirstElementChildGet(); b; b = b->NextElementSiblingGet())
            nodes.push_back(*b->FirstChildGet());
        std::atomic<bool> go{false};
        std::vector<std::vector<std::size_t>> columns(8);
        std::vector<std::thread> threads;
        for (auto& seen : columns)
            threads.emplace_back([&] {
                // Threads that start early wait here, so that the first asks fall close together.
                while (!go.load())
                    std::this_thread::yield();
                for (const auto& node : nodes)
                    seen.push_back(doc.positionOf(node).line * 100 + doc.positionOf(node).column);
            });
        go = true;
        for (auto& thread : threads)
            thread.join();
        for (const auto& seen : columns) {
            ASSERT_EQ(seen.size(), nodes.size());
            for (std::size_t i = 0; i < seen.size(); ++i)
                EXPECT_EQ(seen[i], (i + 2) * 100 + 12 + (i >= 10) + (i >= 100));
        }
    }
}

} // namespace
